;; A canvas widget that counts clicks: a blue "+" button (the target
;; "plus") and the count beside it. The count lives in the widget's state,
;; which the plugin reads back from its input at every run.
(module
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (import "sketvane" "reply_read" (func $reply_read (param i32 i32) (result i32)))
  (import "sketvane" "widget_render" (func $widget_render (param i32 i32) (result i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (memory (export "memory") 2)
  ;; Texts end at the first zero byte after them.
  (data (i32.const 0) "\22count\22:")
  (data (i32.const 16) "\22target\22:\22plus\22")
  (data (i32.const 64) "{\22root\22:{\22fill\22:\22#FFFFFF\22,\22stroke\22:\22#C8C8C8\22,\22radius\22:12,\22width\22:168,\22height\22:64,\22children\22:[{\22type\22:\22rectangle\22,\22name\22:\22Plus\22,\22target\22:\22plus\22,\22x\22:12,\22y\22:12,\22width\22:40,\22height\22:40,\22radius\22:8,\22fill\22:\22#18A0FB\22},{\22type\22:\22rectangle\22,\22name\22:\22Bar\22,\22target\22:\22plus\22,\22x\22:22,\22y\22:30,\22width\22:20,\22height\22:4,\22fill\22:\22#FFFFFF\22},{\22type\22:\22rectangle\22,\22name\22:\22Stem\22,\22target\22:\22plus\22,\22x\22:30,\22y\22:22,\22width\22:4,\22height\22:20,\22fill\22:\22#FFFFFF\22},{\22type\22:\22text\22,\22name\22:\22Count\22,\22x\22:68,\22y\22:20,\22size\22:20,\22color\22:\22#333333\22,\22text\22:\22")
  (data (i32.const 1024) "\22}]},\22state\22:{\22count\22:")
  (data (i32.const 1088) "}}")
  (global $input i32 (i32.const 8192))
  (global $out i32 (i32.const 65536))

  (func $strlen (param $p i32) (result i32)
    (local $n i32)
    (block $done
      (loop $next
        (br_if $done (i32.eqz (i32.load8_u (i32.add (local.get $p) (local.get $n)))))
        (local.set $n (i32.add (local.get $n) (i32.const 1)))
        (br $next)))
    (local.get $n))

  ;; Where the needle starts in the haystack, or -1.
  (func $find (param $h i32) (param $hl i32) (param $n i32) (param $nl i32) (result i32)
    (local $i i32) (local $j i32)
    (block $none
      (loop $at
        (br_if $none (i32.gt_s (i32.add (local.get $i) (local.get $nl)) (local.get $hl)))
        (local.set $j (i32.const 0))
        (block $differs
          (loop $byte
            (if (i32.ge_u (local.get $j) (local.get $nl)) (then (return (local.get $i))))
            (br_if $differs (i32.ne (i32.load8_u (i32.add (local.get $h) (i32.add (local.get $i) (local.get $j))))
                                    (i32.load8_u (i32.add (local.get $n) (local.get $j)))))
            (local.set $j (i32.add (local.get $j) (i32.const 1)))
            (br $byte)))
        (local.set $i (i32.add (local.get $i) (i32.const 1)))
        (br $at)))
    (i32.const -1))

  ;; Copies a zero-ended text to `dst`; answers the end of the copy.
  (func $put (param $dst i32) (param $src i32) (result i32)
    (local $b i32)
    (block $done
      (loop $next
        (local.set $b (i32.load8_u (local.get $src)))
        (br_if $done (i32.eqz (local.get $b)))
        (i32.store8 (local.get $dst) (local.get $b))
        (local.set $dst (i32.add (local.get $dst) (i32.const 1)))
        (local.set $src (i32.add (local.get $src) (i32.const 1)))
        (br $next)))
    (local.get $dst))

  ;; Writes the number in decimal at `dst`; answers the end.
  (func $put_number (param $dst i32) (param $v i32) (result i32)
    (local $len i32) (local $t i32) (local $k i32)
    (local.set $t (local.get $v))
    (loop $count
      (local.set $len (i32.add (local.get $len) (i32.const 1)))
      (local.set $t (i32.div_u (local.get $t) (i32.const 10)))
      (br_if $count (i32.ne (local.get $t) (i32.const 0))))
    (local.set $k (local.get $len))
    (local.set $t (local.get $v))
    (loop $digit
      (local.set $k (i32.sub (local.get $k) (i32.const 1)))
      (i32.store8 (i32.add (local.get $dst) (local.get $k))
                  (i32.add (i32.const 48) (i32.rem_u (local.get $t) (i32.const 10))))
      (local.set $t (i32.div_u (local.get $t) (i32.const 10)))
      (br_if $digit (i32.ne (local.get $k) (i32.const 0))))
    (i32.add (local.get $dst) (local.get $len)))

  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (local $len i32) (local $at i32) (local $count i32) (local $c i32) (local $end i32)
    (local.set $len (call $reply_read (global.get $input) (call $reply_len)))
    ;; The stored count, when the state holds one.
    (local.set $at (call $find (global.get $input) (local.get $len) (i32.const 0) (call $strlen (i32.const 0))))
    (if (i32.ge_s (local.get $at) (i32.const 0))
      (then
        (local.set $at (i32.add (i32.add (global.get $input) (local.get $at)) (call $strlen (i32.const 0))))
        (block $done
          (loop $digit
            (local.set $c (i32.load8_u (local.get $at)))
            (br_if $done (i32.or (i32.lt_u (local.get $c) (i32.const 48)) (i32.gt_u (local.get $c) (i32.const 57))))
            (local.set $count (i32.add (i32.mul (local.get $count) (i32.const 10)) (i32.sub (local.get $c) (i32.const 48))))
            (local.set $at (i32.add (local.get $at) (i32.const 1)))
            (br $digit)))))
    ;; A click on "+" counts.
    (if (i32.ge_s (call $find (global.get $input) (local.get $len) (i32.const 16) (call $strlen (i32.const 16)))
                  (i32.const 0))
      (then (local.set $count (i32.add (local.get $count) (i32.const 1)))))
    (local.set $end (call $put (global.get $out) (i32.const 64)))
    (local.set $end (call $put_number (local.get $end) (local.get $count)))
    (local.set $end (call $put (local.get $end) (i32.const 1024)))
    (local.set $end (call $put_number (local.get $end) (local.get $count)))
    (local.set $end (call $put (local.get $end) (i32.const 1088)))
    (if (call $widget_render (global.get $out) (i32.sub (local.get $end) (global.get $out)))
      (then
        (call $set_output (i32.const 8192) (call $reply_read (i32.const 8192) (call $reply_len)))
        (return (i32.const 1))))
    (local.set $end (call $put_number (global.get $out) (local.get $count)))
    (call $set_output (global.get $out) (i32.sub (local.get $end) (global.get $out)))
    (i32.const 0)
  )
)
