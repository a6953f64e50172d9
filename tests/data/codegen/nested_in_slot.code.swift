Card(bodyValue: AnyView(Group {
        Badge(text: "Hot")
    }))

struct Card: View {
    var bodyValue: AnyView? = nil

    var body: some View {
        VStack(alignment: .leading, spacing: 8) {
            ZStack(alignment: .topLeading) {
                if let bodyValue {
                    bodyValue
                } else {
                    Text("Nothing yet")
                        .font(.custom("Inter", size: 16).weight(.bold))
                        .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
                        .offset(x: 0, y: 0)
                }
            }
                .frame(width: 176, height: 60, alignment: .topLeading)
        }
            .padding(EdgeInsets(top: 12, leading: 12, bottom: 12, trailing: 12))
            .frame(width: 200, height: 120, alignment: .topLeading)
    }
}
