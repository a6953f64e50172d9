Row(
    modifier = Modifier.size(240.dp, 48.dp).background(Color(0xFF1A4DE6), RectangleShape).padding(start = 8.dp, top = 8.dp, end = 8.dp, bottom = 8.dp),
    horizontalArrangement = Arrangement.spacedBy(16.dp),
    verticalAlignment = Alignment.CenterVertically,
) {
    Row(
        modifier = Modifier.size(40.dp, 32.dp).padding(start = 4.dp, top = 4.dp, end = 4.dp, bottom = 4.dp),
        horizontalArrangement = Arrangement.spacedBy(16.dp),
        verticalAlignment = Alignment.CenterVertically,
    ) {
    }
}
