use leptos::prelude::*;

#[component]
pub fn Board() -> impl IntoView {
    view! {
        <div class="board">
            <div class="tilted"></div>
        </div>
    }
}

/* board.css */
.board {
  position: relative;
  width: 200px;
  height: 200px;
}
.tilted {
  position: absolute;
  left: 50px;
  top: 40px;
  transform: rotate(30deg);
  transform-origin: 0 0;
  width: 60px;
  height: 30px;
  opacity: 0.8;
  transform: rotate(30deg);
  transform-origin: top left;
  background: #FF8000;
}
