ZStack(alignment: .topLeading) {
    Text("Gone")
        .font(.custom("Inter", size: 16).weight(.bold))
        .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
        .offset(x: 4, y: 4)
}
    .frame(width: 80, height: 40, alignment: .topLeading)
    .background(Color(red: 0.5, green: 0.5, blue: 0.5, opacity: 1))
