Card(bodyValue = {
        Badge(text = "Hot")
    })

@Composable
fun Card(
    bodyValue: (@Composable () -> Unit)? = null,
) {
    Column(
        modifier = Modifier.size(200.dp, 120.dp).padding(start = 12.dp, top = 12.dp, end = 12.dp, bottom = 12.dp),
        verticalArrangement = Arrangement.spacedBy(8.dp),
    ) {
        Box(modifier = Modifier.size(176.dp, 60.dp)) {
            if (bodyValue != null) {
                bodyValue()
            } else {
                Box(modifier = Modifier.offset(0.dp, 0.dp)) {
                    Text(
                        text = "Nothing yet",
                        fontSize = 16.sp,
                        fontWeight = FontWeight.W700,
                        color = Color(0xFF000000),
                    )
                }
            }
        }
    }
}
