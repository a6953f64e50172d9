enum class ButtonSize { Small, Large }

enum class ButtonState { Default, Hover }

@Composable
fun Button(
    size: ButtonSize = ButtonSize.Small,
    state: ButtonState = ButtonState.Default,
) {
    Row(
        modifier = Modifier.size(80.dp, 32.dp).background(Color(0xFF0066FF), RectangleShape).padding(start = 8.dp, top = 8.dp, end = 8.dp, bottom = 8.dp),
        horizontalArrangement = Arrangement.spacedBy(4.dp),
        verticalAlignment = Alignment.CenterVertically,
    ) {
        Text(
            text = "Buy",
            fontSize = 16.sp,
            fontWeight = FontWeight.W700,
            color = Color(0xFF000000),
        )
    }
}
