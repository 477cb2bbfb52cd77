// Postfix operators chain left to right around the receiver; the unary `*`
// and `&` apply to the whole chain.
&*a.b(c)[0].d?.await.e::<u8>()
