Box(modifier = Modifier.size(80.dp, 80.dp).shadow(1.dp, RoundedCornerShape(6.dp)).background(Color(0xFFFFFFFF), RoundedCornerShape(6.dp)))
