ZStack(alignment: .topLeading) {
    RoundedRectangle(cornerRadius: 0)
        .fill(Color(red: 1, green: 0.5, blue: 0, opacity: 1))
        .frame(width: 60, height: 30)
        .opacity(0.8)
        .offset(x: 50, y: 40)
}
    .frame(width: 200, height: 200, alignment: .topLeading)
