struct Chip: View {
    enum State: String, CaseIterable {
        case `default` = "Default"
        case hover = "Hover"
        case disabled = "Disabled"
    }
    var state: State = .`default`

    var body: some View {
        HStack(alignment: .center, spacing: 4) {
            Text("Chip")
                .font(.custom("Inter", size: 16).weight(.bold))
                .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
        }
            .padding(EdgeInsets(top: 8, leading: 8, bottom: 8, trailing: 8))
            .frame(width: 100, height: 32, alignment: .topLeading)
            .background(Color(red: 0, green: 0.2, blue: 1, opacity: 1))
    }
}
