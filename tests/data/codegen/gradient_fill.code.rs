use leptos::prelude::*;

#[component]
pub fn Sky() -> impl IntoView {
    view! {
        <div class="sky"></div>
    }
}

/* sky.css */
.sky {
  position: relative;
  width: 200px;
  height: 100px;
  background: linear-gradient(90deg, #1A33E5 0%, rgba(255, 255, 255, 0.50) 100%);
}
