use leptos::prelude::*;

#[component]
pub fn Corners() -> impl IntoView {
    view! {
        <div class="corners">
            <div class="pill"></div>
        </div>
    }
}

/* corners.css */
.corners {
  position: relative;
  width: 120px;
  height: 60px;
  border-radius: 8px 0px 8px 0px;
  background: #E5E5E5;
}
.pill {
  position: absolute;
  left: 10px;
  top: 10px;
  width: 40px;
  height: 20px;
  border-radius: 0px 8px 0px 4px;
  background: rgba(0, 0, 0, 0.50);
  border: 1px solid rgba(0, 0, 0, 0.25);
}
