RoundedRectangle(cornerRadius: 0)
    .fill(Color(red: 0.1, green: 0.2, blue: 0.9, opacity: 1))
    .frame(width: 200, height: 100)
