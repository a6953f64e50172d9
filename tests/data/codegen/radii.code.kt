Box(modifier = Modifier.size(120.dp, 60.dp).background(Color(0xFFE6E6E6), RoundedCornerShape(8.dp))) {
    Box(modifier = Modifier.offset(10.dp, 10.dp)) {
        Box(modifier = Modifier.size(40.dp, 20.dp).background(Color(0x80000000), RoundedCornerShape(8.dp)).border(1.dp, Color(0x40000000), RoundedCornerShape(8.dp)))
    }
}
