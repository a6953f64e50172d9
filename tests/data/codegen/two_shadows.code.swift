RoundedRectangle(cornerRadius: 6)
    .fill(Color(red: 1, green: 1, blue: 1, opacity: 1))
    .frame(width: 80, height: 80)
    .shadow(color: Color(red: 0, green: 0, blue: 0, opacity: 0.25), radius: 1, x: 0, y: 1)
