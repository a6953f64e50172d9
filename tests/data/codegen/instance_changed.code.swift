Badge(label: "Sale")

struct Badge: View {
    var label: String = "New"
    var showDot: Bool = true

    var body: some View {
        ZStack(alignment: .topLeading) {
        }
            .frame(width: 60, height: 24, alignment: .topLeading)
    }
}
