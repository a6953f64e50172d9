Box(modifier = Modifier.size(60.dp, 24.dp).background(Color(0xFFFFCC00), RectangleShape)) {
    Box(modifier = Modifier.offset(4.dp, 2.dp)) {
        Text(
            text = "Sale",
            fontSize = 16.sp,
            fontWeight = FontWeight.W700,
            color = Color(0xFF000000),
        )
    }
}
