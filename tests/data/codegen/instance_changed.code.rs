<Badge label="Sale" />

use leptos::prelude::*;

#[component]
pub fn Badge(
    #[prop(into, default = "New".to_string())] label: String,
    #[prop(default = true)] show_dot: bool,
) -> impl IntoView {
    view! {
        <div class="badge"></div>
    }
}

/* badge.css */
.badge {
  position: relative;
  width: 60px;
  height: 24px;
}
