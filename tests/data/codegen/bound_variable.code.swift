HStack(alignment: .center, spacing: 16) {
    HStack(alignment: .center, spacing: 16) {
    }
        .padding(EdgeInsets(top: 4, leading: 4, bottom: 4, trailing: 4))
        .frame(width: 40, height: 32, alignment: .topLeading)
}
    .padding(EdgeInsets(top: 8, leading: 8, bottom: 8, trailing: 8))
    .frame(width: 240, height: 48, alignment: .topLeading)
    .background(Color(red: 0.1, green: 0.3, blue: 0.9, opacity: 1))
