// The built-in font files, included whole into read-only data. The files
// come from the set-up cache (scripts/fetch_fonts.sh); the assembler finds
// them on its include path. The table at the end gives each file's first
// and one-past-last byte, in the built-in table's row order.

  .section .rodata.sketvane_builtin_fonts,"a"

  .balign 16
.Lfont0_begin:
  .incbin "Inter-Regular.ttf"
.Lfont0_end:
  .balign 16
.Lfont1_begin:
  .incbin "Inter-Italic.ttf"
.Lfont1_end:
  .balign 16
.Lfont2_begin:
  .incbin "Inter-SemiBold.ttf"
.Lfont2_end:
  .balign 16
.Lfont3_begin:
  .incbin "Inter-Bold.ttf"
.Lfont3_end:
  .balign 16
.Lfont4_begin:
  .incbin "Carlito-Regular.ttf"
.Lfont4_end:
  .balign 16
.Lfont5_begin:
  .incbin "Carlito-Bold.ttf"
.Lfont5_end:
  .balign 16
.Lfont6_begin:
  .incbin "Carlito-Italic.ttf"
.Lfont6_end:
  .balign 16
.Lfont7_begin:
  .incbin "Carlito-BoldItalic.ttf"
.Lfont7_end:
  .balign 16
.Lfont8_begin:
  .incbin "Caladea-Regular.ttf"
.Lfont8_end:
  .balign 16
.Lfont9_begin:
  .incbin "Caladea-Bold.ttf"
.Lfont9_end:
  .balign 16
.Lfont10_begin:
  .incbin "Caladea-Italic.ttf"
.Lfont10_end:
  .balign 16
.Lfont11_begin:
  .incbin "Caladea-BoldItalic.ttf"
.Lfont11_end:
  .balign 16
.Lfont12_begin:
  .incbin "LiberationSans-Regular.ttf"
.Lfont12_end:
  .balign 16
.Lfont13_begin:
  .incbin "LiberationSans-Bold.ttf"
.Lfont13_end:
  .balign 16
.Lfont14_begin:
  .incbin "LiberationSans-Italic.ttf"
.Lfont14_end:
  .balign 16
.Lfont15_begin:
  .incbin "LiberationSans-BoldItalic.ttf"
.Lfont15_end:
  .balign 16
.Lfont16_begin:
  .incbin "LiberationSerif-Regular.ttf"
.Lfont16_end:
  .balign 16
.Lfont17_begin:
  .incbin "LiberationSerif-Bold.ttf"
.Lfont17_end:
  .balign 16
.Lfont18_begin:
  .incbin "LiberationSerif-Italic.ttf"
.Lfont18_end:
  .balign 16
.Lfont19_begin:
  .incbin "LiberationSerif-BoldItalic.ttf"
.Lfont19_end:
  .balign 16
.Lfont20_begin:
  .incbin "LiberationMono-Regular.ttf"
.Lfont20_end:
  .balign 16
.Lfont21_begin:
  .incbin "LiberationMono-Bold.ttf"
.Lfont21_end:
  .balign 16
.Lfont22_begin:
  .incbin "LiberationMono-Italic.ttf"
.Lfont22_end:
  .balign 16
.Lfont23_begin:
  .incbin "LiberationMono-BoldItalic.ttf"
.Lfont23_end:
  .balign 16
.Lfont24_begin:
  .incbin "SourceSans3-Regular.ttf"
.Lfont24_end:
  .balign 16
.Lfont25_begin:
  .incbin "SourceSans3-Italic.ttf"
.Lfont25_end:
  .balign 16
.Lfont26_begin:
  .incbin "SourceSans3-Semibold.ttf"
.Lfont26_end:
  .balign 16
.Lfont27_begin:
  .incbin "SourceSans3-Bold.ttf"
.Lfont27_end:
  .balign 16
.Lfont28_begin:
  .incbin "SourceSerif4-Regular.ttf"
.Lfont28_end:
  .balign 16
.Lfont29_begin:
  .incbin "SourceSerif4-Italic.ttf"
.Lfont29_end:
  .balign 16
.Lfont30_begin:
  .incbin "SourceSerif4-Semibold.ttf"
.Lfont30_end:
  .balign 16
.Lfont31_begin:
  .incbin "SourceSerif4-Bold.ttf"
.Lfont31_end:
  .balign 16
.Lfont32_begin:
  .incbin "Montserrat-Variable.ttf"
.Lfont32_end:
  .balign 16
.Lfont33_begin:
  .incbin "Montserrat-ItalicVariable.ttf"
.Lfont33_end:
  .balign 16
.Lfont34_begin:
  .incbin "Lato-Regular.ttf"
.Lfont34_end:
  .balign 16
.Lfont35_begin:
  .incbin "Lato-Bold.ttf"
.Lfont35_end:
  .balign 16
.Lfont36_begin:
  .incbin "Lato-Italic.ttf"
.Lfont36_end:
  .balign 16
.Lfont37_begin:
  .incbin "OpenSans-Variable.ttf"
.Lfont37_end:
  .balign 16
.Lfont38_begin:
  .incbin "OpenSans-ItalicVariable.ttf"
.Lfont38_end:
  .balign 16
.Lfont39_begin:
  .incbin "Roboto-Variable.ttf"
.Lfont39_end:
  .balign 16
.Lfont40_begin:
  .incbin "Roboto-ItalicVariable.ttf"
.Lfont40_end:
  .balign 16
.Lfont41_begin:
  .incbin "Merriweather-Regular.ttf"
.Lfont41_end:
  .balign 16
.Lfont42_begin:
  .incbin "Merriweather-Bold.ttf"
.Lfont42_end:
  .balign 16
.Lfont43_begin:
  .incbin "Merriweather-Italic.ttf"
.Lfont43_end:
  .balign 16
.Lfont44_begin:
  .incbin "PlayfairDisplay-Variable.ttf"
.Lfont44_end:
  .balign 16
.Lfont45_begin:
  .incbin "PlayfairDisplay-ItalicVariable.ttf"
.Lfont45_end:
  .balign 16
.Lfont46_begin:
  .incbin "Poppins-Regular.ttf"
.Lfont46_end:
  .balign 16
.Lfont47_begin:
  .incbin "Poppins-Bold.ttf"
.Lfont47_end:
  .balign 16
.Lfont48_begin:
  .incbin "Poppins-Italic.ttf"
.Lfont48_end:
  .balign 16
.Lfont49_begin:
  .incbin "NunitoSans-Variable.ttf"
.Lfont49_end:
  .balign 16
.Lfont50_begin:
  .incbin "NunitoSans-ItalicVariable.ttf"
.Lfont50_end:
  .balign 16
.Lfont51_begin:
  .incbin "ShipporiMincho-Regular.ttf"
.Lfont51_end:
  .balign 16
.Lfont52_begin:
  .incbin "BIZUDPGothic-Regular.ttf"
.Lfont52_end:
  .balign 16
.Lfont53_begin:
  .incbin "BIZUDPGothic-Bold.ttf"
.Lfont53_end:
  .balign 16
.Lfont54_begin:
  .incbin "BIZUDMincho-Regular.ttf"
.Lfont54_end:
  .balign 16
.Lfont55_begin:
  .incbin "NotoSansArabic-Regular.ttf"
.Lfont55_end:
  .balign 16
.Lfont56_begin:
  .incbin "NotoSansThai-Regular.ttf"
.Lfont56_end:

  .section .data.rel.ro.sketvane_builtin_fonts,"aw"
  .balign 8
  .globl sketvane_builtin_font_ranges
  .type sketvane_builtin_font_ranges, @object
sketvane_builtin_font_ranges:
  .quad .Lfont0_begin, .Lfont0_end
  .quad .Lfont1_begin, .Lfont1_end
  .quad .Lfont2_begin, .Lfont2_end
  .quad .Lfont3_begin, .Lfont3_end
  .quad .Lfont4_begin, .Lfont4_end
  .quad .Lfont5_begin, .Lfont5_end
  .quad .Lfont6_begin, .Lfont6_end
  .quad .Lfont7_begin, .Lfont7_end
  .quad .Lfont8_begin, .Lfont8_end
  .quad .Lfont9_begin, .Lfont9_end
  .quad .Lfont10_begin, .Lfont10_end
  .quad .Lfont11_begin, .Lfont11_end
  .quad .Lfont12_begin, .Lfont12_end
  .quad .Lfont13_begin, .Lfont13_end
  .quad .Lfont14_begin, .Lfont14_end
  .quad .Lfont15_begin, .Lfont15_end
  .quad .Lfont16_begin, .Lfont16_end
  .quad .Lfont17_begin, .Lfont17_end
  .quad .Lfont18_begin, .Lfont18_end
  .quad .Lfont19_begin, .Lfont19_end
  .quad .Lfont20_begin, .Lfont20_end
  .quad .Lfont21_begin, .Lfont21_end
  .quad .Lfont22_begin, .Lfont22_end
  .quad .Lfont23_begin, .Lfont23_end
  .quad .Lfont24_begin, .Lfont24_end
  .quad .Lfont25_begin, .Lfont25_end
  .quad .Lfont26_begin, .Lfont26_end
  .quad .Lfont27_begin, .Lfont27_end
  .quad .Lfont28_begin, .Lfont28_end
  .quad .Lfont29_begin, .Lfont29_end
  .quad .Lfont30_begin, .Lfont30_end
  .quad .Lfont31_begin, .Lfont31_end
  .quad .Lfont32_begin, .Lfont32_end
  .quad .Lfont33_begin, .Lfont33_end
  .quad .Lfont34_begin, .Lfont34_end
  .quad .Lfont35_begin, .Lfont35_end
  .quad .Lfont36_begin, .Lfont36_end
  .quad .Lfont37_begin, .Lfont37_end
  .quad .Lfont38_begin, .Lfont38_end
  .quad .Lfont39_begin, .Lfont39_end
  .quad .Lfont40_begin, .Lfont40_end
  .quad .Lfont41_begin, .Lfont41_end
  .quad .Lfont42_begin, .Lfont42_end
  .quad .Lfont43_begin, .Lfont43_end
  .quad .Lfont44_begin, .Lfont44_end
  .quad .Lfont45_begin, .Lfont45_end
  .quad .Lfont46_begin, .Lfont46_end
  .quad .Lfont47_begin, .Lfont47_end
  .quad .Lfont48_begin, .Lfont48_end
  .quad .Lfont49_begin, .Lfont49_end
  .quad .Lfont50_begin, .Lfont50_end
  .quad .Lfont51_begin, .Lfont51_end
  .quad .Lfont52_begin, .Lfont52_end
  .quad .Lfont53_begin, .Lfont53_end
  .quad .Lfont54_begin, .Lfont54_end
  .quad .Lfont55_begin, .Lfont55_end
  .quad .Lfont56_begin, .Lfont56_end
  .size sketvane_builtin_font_ranges, 912

  .section .note.GNU-stack,"",@progbits
