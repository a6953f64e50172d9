HStack(alignment: .center, spacing: 4) {
    HStack(alignment: .center, spacing: 6) {
        RoundedRectangle(cornerRadius: 0)
            .fill(Color(red: 0, green: 1, blue: 0, opacity: 1))
            .frame(width: 20, height: 20)
        RoundedRectangle(cornerRadius: 0)
            .fill(Color(red: 0, green: 1, blue: 0, opacity: 1))
            .frame(width: 20, height: 20)
    }
        .frame(width: 100, height: 100, alignment: .topLeading)
    Ellipse()
        .fill(Color(red: 1, green: 0, blue: 0, opacity: 1))
        .frame(width: 10, height: 10)
}
    .padding(EdgeInsets(top: 2, leading: 2, bottom: 2, trailing: 2))
    .frame(width: 300, height: 200, alignment: .topLeading)
