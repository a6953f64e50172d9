VStack(alignment: .leading, spacing: 8) {
    Text("Hi")
        .font(.custom("Inter", size: 16).weight(.bold))
        .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
    RoundedRectangle(cornerRadius: 0)
        .fill(Color(red: 0.2, green: 0.4, blue: 0.8, opacity: 1))
        .frame(width: 168, height: 4)
}
    .padding(EdgeInsets(top: 16, leading: 16, bottom: 16, trailing: 16))
    .frame(width: 200, height: 100, alignment: .topLeading)
    .background(Color(red: 1, green: 1, blue: 1, opacity: 1))
    .clipShape(RoundedRectangle(cornerRadius: 12))
