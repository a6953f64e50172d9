ZStack(alignment: .topLeading) {
    Text("Sale")
        .font(.custom("Inter", size: 16).weight(.bold))
        .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
        .offset(x: 4, y: 2)
}
    .frame(width: 60, height: 24, alignment: .topLeading)
    .background(Color(red: 1, green: 0.8, blue: 0, opacity: 1))
