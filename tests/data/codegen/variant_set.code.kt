enum class ChipState { Default, Hover, Disabled }

@Composable
fun Chip(
    state: ChipState = ChipState.Default,
) {
    Row(
        modifier = Modifier.size(100.dp, 32.dp).background(Color(0xFF0033FF), RectangleShape).padding(start = 8.dp, top = 8.dp, end = 8.dp, bottom = 8.dp),
        horizontalArrangement = Arrangement.spacedBy(4.dp),
        verticalAlignment = Alignment.CenterVertically,
    ) {
        Text(
            text = "Chip",
            fontSize = 16.sp,
            fontWeight = FontWeight.W700,
            color = Color(0xFF000000),
        )
    }
}
