// An inclusive range pattern needs its end.
1..=
