// A reserved word is not a type.
&match
