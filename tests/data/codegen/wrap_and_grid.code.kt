Row(
    modifier = Modifier.size(300.dp, 200.dp).padding(start = 2.dp, top = 2.dp, end = 2.dp, bottom = 2.dp),
    horizontalArrangement = Arrangement.spacedBy(4.dp),
    verticalAlignment = Alignment.CenterVertically,
) {
    Row(
        modifier = Modifier.size(100.dp, 100.dp),
        horizontalArrangement = Arrangement.spacedBy(6.dp),
        verticalAlignment = Alignment.CenterVertically,
    ) {
        Box(modifier = Modifier.size(20.dp, 20.dp).background(Color(0xFF00FF00), RectangleShape))
        Box(modifier = Modifier.size(20.dp, 20.dp).background(Color(0xFF00FF00), RectangleShape))
    }
    Box(modifier = Modifier.size(10.dp, 10.dp).background(Color(0xFFFF0000), CircleShape))
}
