// The window icon's PNG file, included whole into read-only data; the
// assembler finds it on its include path (the assets folder beside this file).

  .section .rodata.sketvane_app_icon,"a"
  .balign 16
  .globl sketvane_app_icon_begin
  .globl sketvane_app_icon_end
sketvane_app_icon_begin:
  .incbin "app_icon.png"
sketvane_app_icon_end:
  .byte 0

  .section .note.GNU-stack,"",@progbits
