// Binary operators of one level group to the left; assignment to the right.
x = y = a - b - c
