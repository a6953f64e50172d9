Banner(dismissible: true, title: "Say \"hi\"")

struct Banner: View {
    var dismissible: Bool = false
    var title: String = "Welcome"

    var body: some View {
        ZStack(alignment: .topLeading) {
            Text(title)
                .font(.custom("Inter", size: 16).weight(.bold))
                .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
                .offset(x: 8, y: 8)
        }
            .frame(width: 300, height: 60, alignment: .topLeading)
    }
}
