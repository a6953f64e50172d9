struct Self: View {
    enum Self2: String, CaseIterable {
        case `self` = "Self"
        case type = "type"
        case fn = "fn"
    }
    var selfValue: Self2 = .fn
    var fn: String = "c"
    var isdisabled: Bool = true
    var isDisabled: Bool = false
    var match: String = "b"
    var type: String = "a"

    var body: some View {
        ZStack(alignment: .topLeading) {
            Text(type)
                .font(.custom("Inter", size: 16).weight(.bold))
                .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
                .offset(x: 0, y: 0)
            Text(match)
                .font(.custom("Inter", size: 16).weight(.bold))
                .foregroundColor(Color(red: 0, green: 0, blue: 0, opacity: 1))
                .offset(x: 0, y: 20)
        }
            .frame(width: 120, height: 60, alignment: .topLeading)
    }
}
