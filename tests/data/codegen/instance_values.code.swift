Button(size: .large, content: AnyView(Group {
        Text("Sale")
            .font(.custom("Inter", size: 16).weight(.bold))
            .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
        RoundedRectangle(cornerRadius: 0)
            .fill(Color(red: 1, green: 0, blue: 0, opacity: 1))
            .frame(width: 8, height: 8)
    }), disabled: true, icon: AnyView(Star()), label: "Buy \"now\" \\ {x}")

struct Button: View {
    enum Size: String, CaseIterable {
        case small = "Small"
        case large = "Large"
    }
    var size: Size = .small
    var content: AnyView? = nil
    var disabled: Bool = false
    var icon: AnyView = AnyView(Icon())
    var label: String = "Click"

    var body: some View {
        HStack(alignment: .center, spacing: 8) {
            Text(label)
                .font(.custom("Inter", size: 16).weight(.bold))
                .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
            ZStack(alignment: .topLeading) {
                if let content {
                    content
                } else {
                }
            }
                .frame(width: 40, height: 24, alignment: .topLeading)
        }
            .padding(EdgeInsets(top: 8, leading: 8, bottom: 8, trailing: 8))
            .frame(width: 120, height: 40, alignment: .topLeading)
            .background(Color(red: 0, green: 0.4, blue: 1, opacity: 1))
    }
}
