// A let statement ends with `;`.
{ let a = 1 }
