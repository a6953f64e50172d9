ZStack(alignment: .topLeading) {
    RoundedRectangle(cornerRadius: 8)
        .fill(Color(red: 0, green: 0, blue: 0, opacity: 0.5))
        .frame(width: 40, height: 20)
        .overlay(RoundedRectangle(cornerRadius: 8).stroke(Color(red: 0, green: 0, blue: 0, opacity: 0.25), lineWidth: 1))
        .offset(x: 10, y: 10)
}
    .frame(width: 120, height: 60, alignment: .topLeading)
    .background(Color(red: 0.9, green: 0.9, blue: 0.9, opacity: 1))
    .clipShape(RoundedRectangle(cornerRadius: 8))
