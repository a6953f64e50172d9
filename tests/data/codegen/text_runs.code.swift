Text("Hello\nbig world")
    .font(.custom("Inter", size: 16).weight(.bold))
    .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
