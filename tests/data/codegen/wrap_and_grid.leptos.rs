<div class="gallery">
    <div class="grid">
        <div class="cell"></div>
        <div class="cell-2"></div>
    </div>
    <div class="dot"></div>
</div>
