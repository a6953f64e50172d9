Button(size = ButtonSize.Large, content = {
        Text(
            text = "Sale",
            fontSize = 16.sp,
            fontWeight = FontWeight.W700,
            color = Color(0xFF000000),
        )
        Box(modifier = Modifier.size(8.dp, 8.dp).background(Color(0xFFFF0000), RectangleShape))
    }, disabled = true, icon = { Star() }, label = "Buy \"now\" \\ {x}")

enum class ButtonSize { Small, Large }

@Composable
fun Button(
    size: ButtonSize = ButtonSize.Small,
    content: (@Composable () -> Unit)? = null,
    disabled: Boolean = false,
    icon: @Composable () -> Unit = { Icon() },
    label: String = "Click",
) {
    Row(
        modifier = Modifier.size(120.dp, 40.dp).background(Color(0xFF0066FF), RectangleShape).padding(start = 8.dp, top = 8.dp, end = 8.dp, bottom = 8.dp),
        horizontalArrangement = Arrangement.spacedBy(8.dp),
        verticalAlignment = Alignment.CenterVertically,
    ) {
        Text(
            text = label,
            fontSize = 16.sp,
            fontWeight = FontWeight.W700,
            color = Color(0xFF000000),
        )
        Box(modifier = Modifier.size(40.dp, 24.dp)) {
            if (content != null) {
                content()
            } else {
            }
        }
    }
}
