Box(modifier = Modifier.size(200.dp, 100.dp).background(Color(0xFF1A33E6), RectangleShape))
