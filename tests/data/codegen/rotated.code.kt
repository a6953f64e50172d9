Box(modifier = Modifier.size(200.dp, 200.dp)) {
    Box(modifier = Modifier.offset(50.dp, 40.dp)) {
        Box(modifier = Modifier.size(60.dp, 30.dp).background(Color(0xFFFF8000), RectangleShape).alpha(0.8f))
    }
}
