<Banner dismissible={true} title={"Say \"hi\""} />

use leptos::prelude::*;

#[component]
pub fn Banner(
    #[prop(default = false)] dismissible: bool,
    #[prop(into, default = "Welcome".to_string())] title: String,
) -> impl IntoView {
    view! {
        <div class="banner">
            <p class="title">{title.clone()}</p>
        </div>
    }
}

/* banner.css */
.banner {
  position: relative;
  width: 300px;
  height: 60px;
}
.title {
  position: absolute;
  left: 8px;
  top: 8px;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
