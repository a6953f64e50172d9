Badge(label = "Sale")

@Composable
fun Badge(
    label: String = "New",
    showDot: Boolean = true,
) {
    Box(modifier = Modifier.size(60.dp, 24.dp)) {
    }
}
