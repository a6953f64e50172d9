enum class SelfSelf2 { Self, Type, Fn }

@Composable
fun Self(
    selfValue: SelfSelf2 = SelfSelf2.Fn,
    fn: String = "c",
    isdisabled: Boolean = true,
    isDisabled: Boolean = false,
    match: String = "b",
    type: String = "a",
) {
    Box(modifier = Modifier.size(120.dp, 60.dp)) {
        Box(modifier = Modifier.offset(0.dp, 0.dp)) {
            Text(
                text = type,
                fontSize = 16.sp,
                fontWeight = FontWeight.W700,
                color = Color(0xFF000000),
            )
        }
        Box(modifier = Modifier.offset(0.dp, 20.dp)) {
            Text(
                text = match,
                fontSize = 16.sp,
                fontWeight = FontWeight.W700,
                color = Color(0xFF000000),
            )
        }
    }
}
