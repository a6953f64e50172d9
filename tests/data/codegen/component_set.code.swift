struct Button: View {
    enum Size: String, CaseIterable {
        case small = "Small"
        case large = "Large"
    }
    enum State: String, CaseIterable {
        case `default` = "Default"
        case hover = "Hover"
    }
    var size: Size = .small
    var state: State = .`default`

    var body: some View {
        HStack(alignment: .center, spacing: 4) {
            Text("Buy")
                .font(.custom("Inter", size: 16).weight(.bold))
                .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
        }
            .padding(EdgeInsets(top: 8, leading: 8, bottom: 8, trailing: 8))
            .frame(width: 80, height: 32, alignment: .topLeading)
            .background(Color(red: 0, green: 0.4, blue: 1, opacity: 1))
    }
}
