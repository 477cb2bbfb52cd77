trait Empty {}
