<div class="corners">
    <div class="pill"></div>
</div>
