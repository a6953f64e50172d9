Box(modifier = Modifier.size(80.dp, 40.dp).background(Color(0xFF808080), RectangleShape)) {
    Box(modifier = Modifier.offset(4.dp, 4.dp)) {
        Text(
            text = "Gone",
            fontSize = 16.sp,
            fontWeight = FontWeight.W700,
            color = Color(0xFF000000),
        )
    }
}
