ZStack(alignment: .topLeading) {
    HStack(alignment: .center, spacing: 4) {
        Text("Buy")
            .font(.custom("Inter", size: 16).weight(.bold))
            .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
    }
        .padding(EdgeInsets(top: 8, leading: 8, bottom: 8, trailing: 8))
        .frame(width: 80, height: 32, alignment: .topLeading)
        .background(Color(red: 0, green: 0.4, blue: 1, opacity: 1))
        .offset(x: 20, y: 20)
    ZStack(alignment: .topLeading) {
    }
        .frame(width: 120, height: 48, alignment: .topLeading)
        .background(Color(red: 0, green: 0.3, blue: 0.9, opacity: 1))
        .offset(x: 120, y: 20)
}
    .frame(width: 300, height: 100, alignment: .topLeading)
    .clipShape(RoundedRectangle(cornerRadius: 5))
