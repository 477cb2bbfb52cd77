// A compound assignment takes a range on its right, the range a sum at each end.
x += a + 1..b
