Banner(dismissible = true, title = "Say \"hi\"")

@Composable
fun Banner(
    dismissible: Boolean = false,
    title: String = "Welcome",
) {
    Box(modifier = Modifier.size(300.dp, 60.dp)) {
        Box(modifier = Modifier.offset(8.dp, 8.dp)) {
            Text(
                text = title,
                fontSize = 16.sp,
                fontWeight = FontWeight.W700,
                color = Color(0xFF000000),
            )
        }
    }
}
