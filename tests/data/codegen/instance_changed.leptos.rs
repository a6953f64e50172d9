<div class="badge">
    <p class="label">"Sale"</p>
</div>
