Box(modifier = Modifier.size(300.dp, 100.dp)) {
    Box(modifier = Modifier.offset(20.dp, 20.dp)) {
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
    Box(modifier = Modifier.offset(120.dp, 20.dp)) {
        Box(modifier = Modifier.size(120.dp, 48.dp).background(Color(0xFF004DE6), RectangleShape)) {
        }
    }
}
