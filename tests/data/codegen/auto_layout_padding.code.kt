Column(
    modifier = Modifier.size(200.dp, 100.dp).background(Color(0xFFFFFFFF), RoundedCornerShape(12.dp)).padding(start = 16.dp, top = 16.dp, end = 16.dp, bottom = 16.dp),
    verticalArrangement = Arrangement.spacedBy(8.dp),
) {
    Text(
        text = "Hi",
        fontSize = 16.sp,
        fontWeight = FontWeight.W700,
        color = Color(0xFF000000),
    )
    Box(modifier = Modifier.size(168.dp, 4.dp).background(Color(0xFF3366CC), RectangleShape))
}
