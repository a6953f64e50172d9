Text(
    text = "Hello\nbig world",
    fontSize = 16.sp,
    fontWeight = FontWeight.W700,
    color = Color(0xFF000000),
)
